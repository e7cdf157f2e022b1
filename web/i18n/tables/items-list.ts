// Texts of the item list's batch column.
export default {
  hi: {
    'Batch · Expiry': 'बैच · एक्सपायरी',
    'expired ': 'एक्सपायर हो चुका ',
    'exp ': 'एक्सपायरी ',
  },
  gu: {
    'Batch · Expiry': 'બેચ · એક્સપાયરી',
    'expired ': 'એક્સપાયર થઈ ગયું ',
    'exp ': 'એક્સપાયરી ',
  },
};
