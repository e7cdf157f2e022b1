// The counter as the root shows it: once it is drawn, the likely next desks' code comes in while
// it is idle. Apart from the root so that this adds nothing to the main chunk.
import { useEffect, type ComponentProps } from 'react';
import Counter from '../../counter/Counter';
import { prefetchLikelyDesks } from '../routes/likelyDesks';

export default function LiveCounter(props: ComponentProps<typeof Counter>) {
  useEffect(() => prefetchLikelyDesks(), []);
  return <Counter {...props} />;
}
