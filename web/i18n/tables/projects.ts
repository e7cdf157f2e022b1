// Texts of the contract project select that documents and stock entries share.
export default {
  hi: {
    'Issued to project / site': 'किस प्रोजेक्ट / साइट पर भेजा',
    'Material goes to project / site': 'सामान किस प्रोजेक्ट / साइट पर जा रहा है',
    'No project / site': 'कोई प्रोजेक्ट / साइट नहीं',
    'Project / site': 'प्रोजेक्ट / साइट',
    'Reading projects…': 'प्रोजेक्ट पढ़ रहे हैं…',
  },
  gu: {
    'Issued to project / site': 'કયા પ્રોજેક્ટ / સાઇટ પર મોકલ્યું',
    'Material goes to project / site': 'માલ કયા પ્રોજેક્ટ / સાઇટ પર જાય છે',
    'No project / site': 'કોઈ પ્રોજેક્ટ / સાઇટ નહીં',
    'Project / site': 'પ્રોજેક્ટ / સાઇટ',
    'Reading projects…': 'પ્રોજેક્ટ વાંચી રહ્યા છીએ…',
  },
} as const;
