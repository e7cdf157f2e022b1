// The toggle of every settings-like form: a button with the switch role.
import type { ButtonHTMLAttributes, MouseEvent } from 'react';

type SwitchProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onChange'> & {
  checked: boolean;
  onChange: (next: boolean) => void;
  label?: string;
  variant?: 'channel';
};

export function Switch({ checked, onChange, label, disabled, className, variant, onClick, ...rest }: SwitchProps) {
  const base = variant === 'channel' ? 'msg-switch' : 'sw';
  return (
    <button {...rest} type="button" role="switch" aria-checked={checked}
      aria-label={label ?? rest['aria-label']} disabled={disabled}
      className={className ? `${base} ${className}` : base}
      onClick={(e: MouseEvent<HTMLButtonElement>) => {
        onClick?.(e);
        if (!e.defaultPrevented) onChange(!checked);
      }} />
  );
}
