// Texts of the cloud connection, the local store and the owner check.
export default {
  hi: {
    "Can't reach Quorvel right now — you can keep billing; bills are kept on this computer and sent when the connection returns.":
      'अभी Quorvel से जुड़ नहीं पा रहे — आप बिल बनाते रहिए; बिल इसी कंप्यूटर पर रखे जाते हैं और कनेक्शन लौटने पर भेज दिए जाएँगे।',
    'This has not been saved on this computer yet. Open it once with a connection and it will be here next time.':
      'यह अभी इस कंप्यूटर पर सहेजा नहीं गया है। इसे एक बार कनेक्शन के साथ खोलिए, अगली बार यह यहीं मिलेगा।',
    'This needs the desktop app.': 'इसके लिए डेस्कटॉप ऐप चाहिए।',
    'Not a packaged build — there is nothing to replace.': 'यह डेस्कटॉप ऐप नहीं है — बदलने के लिए कुछ नहीं है।',
    'Too many requests from this shop in the last minute — it tries again in a few seconds.':
      'पिछले एक मिनट में इस दुकान से बहुत ज़्यादा अनुरोध गए — कुछ सेकंड में फिर से कोशिश होगी।',
    'Request failed ({0})': 'अनुरोध नहीं हो पाया ({0})',
    'Download failed ({0})': 'डाउनलोड नहीं हो पाया ({0})',
    'Nothing was changed.': 'कुछ नहीं बदला गया।',
    'Could not ask for your PIN. Try again.': 'आपका PIN नहीं पूछ पाए। फिर से कोशिश करें।',
    'Signed out': 'साइन आउट हो गया',
    'Session expired. Sign in again.': 'सत्र खत्म हो गया। फिर से साइन इन करें।',
    'A bill with an offline number cannot be deleted; cancel it once it has synced.':
      'ऑफ़लाइन नंबर वाला बिल हटाया नहीं जा सकता; सिंक होने के बाद उसे रद्द करें।',
    '{0} bill': '{0} बिल',
    '{0} bills': '{0} बिल',
    '{0} other record': '{0} दूसरा रिकॉर्ड',
    '{0} other records': '{0} दूसरे रिकॉर्ड',
    '{0} and {1}': '{0} और {1}',
    'from {0}': '{0} के',
    'from another account': 'दूसरे खाते के',
    "This device has {0} {1} that haven't synced. Sign in to that account to sync them.":
      'इस डिवाइस पर {1} {0} हैं जो अभी सिंक नहीं हुए। उन्हें सिंक करने के लिए उसी खाते से साइन इन करें।',
    'Unnamed business': 'बिना नाम का व्यापार',
    'That record id is not valid.': 'यह रिकॉर्ड आईडी सही नहीं है।',
    'That list is not known here.': 'यह सूची यहाँ नहीं मिलती।',
    'Available after registration': 'पंजीकरण के बाद मिलेगा',
    'Confirm with your PIN': 'अपने PIN से पक्का करें',
    'Why are you changing this?': 'आप इसे क्यों बदल रहे हैं?',
    'This bill is finished. Your shop asks for your PIN and a reason before it is changed. Both are saved in its history.':
      'यह बिल पूरा हो चुका है। इसे बदलने से पहले आपकी दुकान आपका PIN और कारण माँगती है। दोनों इसके इतिहास में रखे जाते हैं।',
    'This bill is finished. Your shop asks for your PIN before it is changed.':
      'यह बिल पूरा हो चुका है। इसे बदलने से पहले आपकी दुकान आपका PIN माँगती है।',
    "The reason is saved in the bill's history, and printed on a cancelled copy.":
      'कारण बिल के इतिहास में रखा जाता है, और रद्द की गई कॉपी पर छपता है।',
    'Write a reason first.': 'पहले कारण लिखें।',
    'Enter your 4 to 6 digit PIN.': 'अपना 4 से 6 अंकों का PIN डालें।',
    'That did not work': 'यह नहीं हो पाया',
    'Reason': 'कारण',
    'For example: wrong rate typed': 'जैसे: गलत भाव लिखा गया',
    'Your app-lock PIN': 'आपका ऐप-लॉक PIN',
    'Cancel': 'रद्द करें',
    'Confirm': 'पक्का करें',
    'Please wait…': 'कृपया रुकिए…',
    'Could not download that file ({0})': 'वह फ़ाइल डाउनलोड नहीं हो पाई ({0})',
  },
  gu: {
    "Can't reach Quorvel right now — you can keep billing; bills are kept on this computer and sent when the connection returns.":
      'હમણાં Quorvel સાથે જોડાઈ શકાતું નથી — તમે બિલ બનાવતા રહો; બિલ આ કમ્પ્યુટર પર રહે છે અને કનેક્શન પાછું આવે ત્યારે મોકલાશે.',
    'This has not been saved on this computer yet. Open it once with a connection and it will be here next time.':
      'આ હજી આ કમ્પ્યુટર પર સાચવાયું નથી. તેને એક વાર કનેક્શન સાથે ખોલો, પછીની વખતે તે અહીં મળશે.',
    'This needs the desktop app.': 'આ માટે ડેસ્કટોપ એપ જોઈએ.',
    'Not a packaged build — there is nothing to replace.': 'આ ડેસ્કટોપ એપ નથી — બદલવા માટે કંઈ નથી.',
    'Too many requests from this shop in the last minute — it tries again in a few seconds.':
      'છેલ્લી એક મિનિટમાં આ દુકાનમાંથી બહુ વધારે વિનંતીઓ ગઈ — થોડી સેકંડમાં ફરી પ્રયત્ન થશે.',
    'Request failed ({0})': 'વિનંતી થઈ શકી નહીં ({0})',
    'Download failed ({0})': 'ડાઉનલોડ થઈ શક્યું નહીં ({0})',
    'Nothing was changed.': 'કંઈ બદલાયું નથી.',
    'Could not ask for your PIN. Try again.': 'તમારો PIN પૂછી શકાયો નહીં. ફરી પ્રયત્ન કરો.',
    'Signed out': 'સાઇન આઉટ થયું',
    'Session expired. Sign in again.': 'સત્ર પૂરું થયું. ફરી સાઇન ઇન કરો.',
    'A bill with an offline number cannot be deleted; cancel it once it has synced.':
      'ઑફલાઇન નંબરવાળું બિલ કાઢી શકાતું નથી; સિંક થયા પછી તેને રદ કરો.',
    '{0} bill': '{0} બિલ',
    '{0} bills': '{0} બિલ',
    '{0} other record': '{0} બીજો રેકોર્ડ',
    '{0} other records': '{0} બીજા રેકોર્ડ',
    '{0} and {1}': '{0} અને {1}',
    'from {0}': '{0} ના',
    'from another account': 'બીજા ખાતાના',
    "This device has {0} {1} that haven't synced. Sign in to that account to sync them.":
      'આ ડિવાઇસ પર {1} {0} છે જે હજી સિંક થયા નથી. તેમને સિંક કરવા એ જ ખાતાથી સાઇન ઇન કરો.',
    'Unnamed business': 'નામ વગરનો વ્યવસાય',
    'That record id is not valid.': 'આ રેકોર્ડ આઈડી સાચી નથી.',
    'That list is not known here.': 'આ યાદી અહીં મળતી નથી.',
    'Available after registration': 'નોંધણી પછી મળશે',
    'Confirm with your PIN': 'તમારા PIN થી પાકું કરો',
    'Why are you changing this?': 'તમે આ કેમ બદલો છો?',
    'This bill is finished. Your shop asks for your PIN and a reason before it is changed. Both are saved in its history.':
      'આ બિલ પૂરું થઈ ગયું છે. તેને બદલતા પહેલાં તમારી દુકાન તમારો PIN અને કારણ માગે છે. બંને તેના ઇતિહાસમાં સચવાય છે.',
    'This bill is finished. Your shop asks for your PIN before it is changed.':
      'આ બિલ પૂરું થઈ ગયું છે. તેને બદલતા પહેલાં તમારી દુકાન તમારો PIN માગે છે.',
    "The reason is saved in the bill's history, and printed on a cancelled copy.":
      'કારણ બિલના ઇતિહાસમાં સચવાય છે, અને રદ કરેલી નકલ પર છપાય છે.',
    'Write a reason first.': 'પહેલાં કારણ લખો.',
    'Enter your 4 to 6 digit PIN.': 'તમારો 4 થી 6 અંકનો PIN નાખો.',
    'That did not work': 'એ થઈ શક્યું નહીં',
    'Reason': 'કારણ',
    'For example: wrong rate typed': 'જેમ કે: ખોટો ભાવ લખાયો',
    'Your app-lock PIN': 'તમારો ઍપ-લૉક PIN',
    'Cancel': 'રદ કરો',
    'Confirm': 'પાકું કરો',
    'Please wait…': 'કૃપા કરી રાહ જુઓ…',
    'Could not download that file ({0})': 'એ ફાઇલ ડાઉનલોડ થઈ શકી નહીં ({0})',
  },
};
