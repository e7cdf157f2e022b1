// Texts of the restaurant's kitchen screen: open tickets for the cooks, old tickets and cancelled dishes.
export default {
  hi: {
    'Kitchen Screen (KOT)': 'किचन स्क्रीन (KOT)',
    'Open tickets, oldest first': 'खुले टिकट, सबसे पुराना पहले',
    'Kitchen stations': 'किचन स्टेशन',
    'Showing {0} ticket older than 12 hours.': '12 घंटे से पुराना {0} टिकट दिख रहा है।',
    'Showing {0} tickets older than 12 hours.': '12 घंटे से पुराने {0} टिकट दिख रहे हैं।',
    '{0} ticket older than 12 hours is hidden.': '12 घंटे से पुराना {0} टिकट छिपा है।',
    '{0} tickets older than 12 hours are hidden.': '12 घंटे से पुराने {0} टिकट छिपे हैं।',
    'Nothing waiting. New tickets appear here as they are sent.': 'कुछ बाकी नहीं है। नए टिकट भेजते ही यहाँ दिखेंगे।',
    'Cancelled — do not cook': 'रद्द — मत बनाइए',
    'Cancelled — stop': 'रद्द — रोकिए',
  },
  gu: {
    'Kitchen Screen (KOT)': 'કિચન સ્ક્રીન (KOT)',
    'Open tickets, oldest first': 'ખુલ્લી ટિકિટો, સૌથી જૂની પહેલાં',
    'Kitchen stations': 'કિચન સ્ટેશન',
    'Showing {0} ticket older than 12 hours.': '12 કલાકથી જૂની {0} ટિકિટ દેખાય છે.',
    'Showing {0} tickets older than 12 hours.': '12 કલાકથી જૂની {0} ટિકિટો દેખાય છે.',
    '{0} ticket older than 12 hours is hidden.': '12 કલાકથી જૂની {0} ટિકિટ છુપાવેલી છે.',
    '{0} tickets older than 12 hours are hidden.': '12 કલાકથી જૂની {0} ટિકિટો છુપાવેલી છે.',
    'Nothing waiting. New tickets appear here as they are sent.': 'કંઈ બાકી નથી. નવી ટિકિટો મોકલતાં જ અહીં દેખાશે.',
    'Cancelled — do not cook': 'રદ — બનાવશો નહીં',
    'Cancelled — stop': 'રદ — રોકો',
  },
};
