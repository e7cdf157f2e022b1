// Texts of the look: the light/dark pill.
export default {
  hi: {
    'Dark mode': 'डार्क मोड',
    'Light mode': 'लाइट मोड',
  },
  gu: {
    'Dark mode': 'ડાર્ક મોડ',
    'Light mode': 'લાઇટ મોડ',
  },
};
