// Texts of the estimate editor's line grid: the rupee discount column and services in the item search.
export default {
  hi: {
    'Disc. ₹': 'छूट ₹',
    'no SAC': 'SAC नहीं',
  },
  gu: {
    'Disc. ₹': 'છૂટ ₹',
    'no SAC': 'SAC નથી',
  },
};
