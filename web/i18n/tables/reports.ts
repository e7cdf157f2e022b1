// Texts of report tables and their files.
export default {
  hi: {
    'Bills': 'बिल',
    'CSV': 'CSV',
    'Could not make that file ({0})': 'यह फ़ाइल नहीं बन सकी ({0})',
    'Draft for your CA to check before filing.': 'यह ड्राफ़्ट है — रिटर्न भरने से पहले अपने CA से जँचवा लीजिए।',
    'Entry': 'मद',
    'Excel': 'Excel',
    'Management figures, not for filing. Ask your CA for the figures you file.': 'ये आँकड़े दुकान के हिसाब के लिए हैं, रिटर्न भरने के लिए नहीं। रिटर्न के आँकड़े अपने CA से लीजिए।',
    'Nothing to show for this choice.': 'इस चुनाव में दिखाने को कुछ नहीं है।',
    'Rows {0} to {1} of {2}': '{2} में से {0} से {1} तक की पंक्तियाँ',
  },
  gu: {
    'Bills': 'બિલ',
    'CSV': 'CSV',
    'Could not make that file ({0})': 'આ ફાઇલ બની શકી નહીં ({0})',
    'Draft for your CA to check before filing.': 'આ ડ્રાફ્ટ છે — રિટર્ન ભરતાં પહેલાં તમારા CA પાસે ચકાસાવી લો.',
    'Entry': 'વિગત',
    'Excel': 'Excel',
    'Management figures, not for filing. Ask your CA for the figures you file.': 'આ આંકડા દુકાનના હિસાબ માટે છે, રિટર્ન ભરવા માટે નહીં. રિટર્નના આંકડા તમારા CA પાસેથી લો.',
    'Nothing to show for this choice.': 'આ પસંદગીમાં બતાવવા જેવું કંઈ નથી.',
    'Rows {0} to {1} of {2}': '{2}માંથી {0} થી {1} સુધીની લાઇન',
  },
};
