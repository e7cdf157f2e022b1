// Texts of an item's trade details: the spare-part block with the vehicles a part fits and the
// newer part that replaces it, and the garment and medicine columns.
export default {
  hi: {
    'Fits these vehicles': 'किन गाड़ियों में लगता है',
    'Fits all vehicles': 'सब गाड़ियों में लगता है',
    'All vehicles': 'सब गाड़ियाँ',
    'From year': 'किस साल से',
    'To year': 'किस साल तक',
    'Your own makes and models are read again once you are online; the ones kept on this computer are shown.':
      'आपकी अपनी कंपनियाँ और मॉडल इंटरनेट आने पर फिर से पढ़े जाएँगे; अभी इस कंप्यूटर पर रखे हुए दिख रहे हैं।',
    'Replaced by': 'इसकी जगह नया पार्ट',
    'Remove the newer part': 'नया पार्ट हटाएँ',
    'Search the newer part': 'नया पार्ट खोजें',
    'Rack / bin': 'रैक / खाना',
    'Other numbers': 'दूसरे नंबर',
    'Comma-separated': 'कॉमा लगाकर अलग करें',
    'Season (e.g. Summer 2026)': 'सीज़न (जैसे गर्मी 2026)',
  },
  gu: {
    'Fits these vehicles': 'કયા વાહનમાં લાગે છે',
    'Fits all vehicles': 'બધાં વાહનોમાં લાગે છે',
    'All vehicles': 'બધાં વાહનો',
    'From year': 'કયા વર્ષથી',
    'To year': 'કયા વર્ષ સુધી',
    'Your own makes and models are read again once you are online; the ones kept on this computer are shown.':
      'તમારી પોતાની કંપનીઓ અને મોડલ ઇન્ટરનેટ આવતાં ફરી વંચાશે; અત્યારે આ કમ્પ્યુટર પર રાખેલાં દેખાય છે.',
    'Replaced by': 'આની જગ્યાએ નવો પાર્ટ',
    'Remove the newer part': 'નવો પાર્ટ કાઢો',
    'Search the newer part': 'નવો પાર્ટ શોધો',
    'Rack / bin': 'રેક / ખાનું',
    'Other numbers': 'બીજા નંબર',
    'Comma-separated': 'અલ્પવિરામ મૂકીને અલગ કરો',
    'Season (e.g. Summer 2026)': 'સીઝન (જેમ કે ઉનાળો 2026)',
  },
};
