// Texts of the trade desks' shared kit: the offline notice and the share panel.
export default {
  hi: {
    'You are offline. {0} show what this computer saved the last time they were open. Making one needs the connection: the server works out the amounts and gives the number.':
      'आप ऑफ़लाइन हैं। {0} में वही दिख रहा है जो इस कंप्यूटर ने पिछली बार खुलने पर सहेजा था। नया बनाने के लिए इंटरनेट चाहिए: रकम और नंबर सर्वर देता है।',
    'You are offline. {0} show what this computer saved the last time they were open. A change you make is saved here, gets its number and price when it reaches the server, and is sent when the connection returns.':
      'आप ऑफ़लाइन हैं। {0} में वही दिख रहा है जो इस कंप्यूटर ने पिछली बार खुलने पर सहेजा था। आपका बदलाव यहीं सहेजा जाता है, सर्वर पर पहुँचकर उसे नंबर और कीमत मिलती है, और इंटरनेट लौटते ही भेज दिया जाता है।',
    '{0} saved on this computer, waiting to be sent: {1}': '{0} इस कंप्यूटर पर सहेजे गए, भेजे जाने बाकी: {1}',
    'PDF': 'PDF',
    'Could not make the file': 'फ़ाइल नहीं बन सकी',
    'Save to this computer': 'इस कंप्यूटर पर सहेजिए',
    'Share…': 'शेयर करें…',
    'WhatsApp': 'WhatsApp',
    'Email': 'ईमेल',
    'SMS': 'SMS',
    'WhatsApp and Email open with a message ready after the file is saved. Attach the saved file there.':
      'फ़ाइल सहेजने के बाद WhatsApp और ईमेल तैयार संदेश के साथ खुलते हैं। सहेजी गई फ़ाइल वहाँ जोड़ दीजिए।',
  },
  gu: {
    'You are offline. {0} show what this computer saved the last time they were open. Making one needs the connection: the server works out the amounts and gives the number.':
      'તમે ઑફલાઇન છો. {0}માં એ જ દેખાય છે જે આ કમ્પ્યુટરે છેલ્લે ખૂલતી વખતે સાચવ્યું હતું. નવું બનાવવા ઇન્ટરનેટ જોઈએ: રકમ અને નંબર સર્વર આપે છે.',
    'You are offline. {0} show what this computer saved the last time they were open. A change you make is saved here, gets its number and price when it reaches the server, and is sent when the connection returns.':
      'તમે ઑફલાઇન છો. {0}માં એ જ દેખાય છે જે આ કમ્પ્યુટરે છેલ્લે ખૂલતી વખતે સાચવ્યું હતું. તમારો ફેરફાર અહીં જ સચવાય છે, સર્વર પર પહોંચીને તેને નંબર અને કિંમત મળે છે, અને ઇન્ટરનેટ પાછું આવતાં જ મોકલાય છે.',
    '{0} saved on this computer, waiting to be sent: {1}': '{0} આ કમ્પ્યુટર પર સચવાયા, મોકલવાના બાકી: {1}',
    'PDF': 'PDF',
    'Could not make the file': 'ફાઇલ બની શકી નહીં',
    'Save to this computer': 'આ કમ્પ્યુટર પર સાચવો',
    'Share…': 'શેર કરો…',
    'WhatsApp': 'WhatsApp',
    'Email': 'ઈમેલ',
    'SMS': 'SMS',
    'WhatsApp and Email open with a message ready after the file is saved. Attach the saved file there.':
      'ફાઇલ સાચવ્યા પછી WhatsApp અને ઈમેલ તૈયાર સંદેશ સાથે ખૂલે છે. સાચવેલી ફાઇલ ત્યાં જોડી દો.',
  },
};
