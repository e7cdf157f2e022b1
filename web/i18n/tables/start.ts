// Texts of the start page.
export default {
  hi: {
    'Starting…': 'शुरू हो रहा है…',
  },
  gu: {
    'Starting…': 'શરૂ થઈ રહ્યું છે…',
  },
};
