// Texts of the messaging calls: a payment reminder sent from the user's own WhatsApp.
export default {
  hi: {
    'Getting the link…': 'लिंक आ रहा है…',
  },
  gu: {
    'Getting the link…': 'લિંક આવી રહી છે…',
  },
};
