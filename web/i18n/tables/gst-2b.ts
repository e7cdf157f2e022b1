// Texts of the GSTR-2B import.
export default {
  hi: {
    'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.': 'यह फ़ाइल JSON नहीं है। GST पोर्टल से GSTR-2B को JSON में डाउनलोड करें।',
    'That file could not be read. Choose it again.': 'यह फ़ाइल पढ़ी नहीं जा सकी। इसे फिर से चुनें।',
    'That file is bigger than {0} MB, far more than a GSTR-2B. Choose the GSTR-2B JSON downloaded from the GST portal.':
      'यह फ़ाइल {0} MB से बड़ी है, GSTR-2B से कहीं ज़्यादा। GST पोर्टल से डाउनलोड की हुई GSTR-2B JSON फ़ाइल चुनें।',
    "This GSTR-2B is for GSTIN {0}, but this shop's GSTIN is {1}. Download the 2B of this shop from the GST portal.":
      'यह GSTR-2B GSTIN {0} का है, पर इस दुकान का GSTIN {1} है। GST पोर्टल से इसी दुकान का 2B डाउनलोड करें।',
    'This GSTR-2B is for {0}, but the chosen period is {1}. Choose {0}, or download the 2B of {1} from the GST portal.':
      'यह GSTR-2B {0} का है, पर चुनी हुई अवधि {1} है। {0} चुनें, या GST पोर्टल से {1} का 2B डाउनलोड करें।',
  },
  gu: {
    'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.': 'આ ફાઇલ JSON નથી. GST પોર્ટલ પરથી GSTR-2B ને JSON માં ડાઉનલોડ કરો.',
    'That file could not be read. Choose it again.': 'આ ફાઇલ વાંચી શકાઈ નહીં. તેને ફરીથી પસંદ કરો.',
    'That file is bigger than {0} MB, far more than a GSTR-2B. Choose the GSTR-2B JSON downloaded from the GST portal.':
      'આ ફાઇલ {0} MB કરતાં મોટી છે, GSTR-2B કરતાં ઘણી વધારે. GST પોર્ટલ પરથી ડાઉનલોડ કરેલી GSTR-2B JSON ફાઇલ પસંદ કરો.',
    "This GSTR-2B is for GSTIN {0}, but this shop's GSTIN is {1}. Download the 2B of this shop from the GST portal.":
      'આ GSTR-2B GSTIN {0} નું છે, પણ આ દુકાનનો GSTIN {1} છે. GST પોર્ટલ પરથી આ દુકાનનું 2B ડાઉનલોડ કરો.',
    'This GSTR-2B is for {0}, but the chosen period is {1}. Choose {0}, or download the 2B of {1} from the GST portal.':
      'આ GSTR-2B {0} નું છે, પણ પસંદ કરેલો સમયગાળો {1} છે. {0} પસંદ કરો, અથવા GST પોર્ટલ પરથી {1} નું 2B ડાઉનલોડ કરો.',
  },
};
