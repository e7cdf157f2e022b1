// Texts of the restaurant's orders and their sync: why a change is refused, and the change banner.
export default {
  hi: {
    'A new order needs its type': 'नए ऑर्डर का प्रकार चुनें',
    'A table order needs its table': 'टेबल के ऑर्डर के लिए टेबल चुनें',
    'That table was removed': 'वह टेबल हटा दी गई है',
    'Only someone who can bill may print or close a bill': 'बिल प्रिंट या बंद वही कर सकता है जिसे बिल बनाने की अनुमति है',
    'Only someone who can bill may give a discount or add a service charge':
      'छूट या सर्विस चार्ज वही दे सकता है जिसे बिल बनाने की अनुमति है',
    'This order is already closed': 'यह ऑर्डर पहले ही बंद हो चुका है',
    'Only someone who can bill may move a table': 'टेबल वही बदल सकता है जिसे बिल बनाने की अनुमति है',
    'Only someone who can bill may merge tables': 'टेबल वही जोड़ सकता है जिसे बिल बनाने की अनुमति है',
    'The order for this KOT is not here yet': 'इस KOT का ऑर्डर अभी यहाँ नहीं आया है',
    'The order for this dish is not here yet': 'इस डिश का ऑर्डर अभी यहाँ नहीं आया है',
    'This table was already billed. Add the dish to a new order.': 'इस टेबल का बिल बन चुका है। डिश नए ऑर्डर में जोड़ें।',
    'A new dish starts as not sent or sent': 'नई डिश "नहीं भेजी" या "भेजी गई" से ही शुरू होती है',
    'That item is not on the menu any more': 'वह आइटम अब मेन्यू में नहीं है',
    'Say why this dish is cancelled': 'बताएँ कि यह डिश क्यों रद्द की जा रही है',
    'Only someone who can bill may cancel a dish already sent to the kitchen':
      'किचन में भेजी जा चुकी डिश वही रद्द कर सकता है जिसे बिल बनाने की अनुमति है',
    'This table was already billed': 'इस टेबल का बिल बन चुका है',
    'Only someone who can bill may reduce a dish already sent to the kitchen':
      'किचन में भेजी जा चुकी डिश वही कम कर सकता है जिसे बिल बनाने की अनुमति है',
    'To remove the whole dish, cancel it with a reason': 'पूरी डिश हटानी हो तो कारण लिखकर उसे रद्द करें',
    'Say why the quantity is reduced': 'बताएँ कि मात्रा क्यों कम की जा रही है',
    'Only someone who can bill may move dishes between tables': 'डिश एक टेबल से दूसरी पर वही ले जा सकता है जिसे बिल बनाने की अनुमति है',
    'That table was already billed': 'उस टेबल का बिल बन चुका है',
    '{0} already has an open order. Add the dishes to it, or bill or merge it first.':
      '{0} पर पहले से एक खुला ऑर्डर है। डिश उसी में जोड़ें, या पहले उसका बिल बनाएँ या उसे जोड़ें।',
    '"{0}" is finished for today': '"{0}" आज के लिए खत्म हो गया है',
    '"{0}" has no price': '"{0}" का कोई दाम नहीं है',
    'You are offline. Orders are saved on this computer and sent to the kitchen screen and the other devices when you connect.':
      'इंटरनेट नहीं है। ऑर्डर इसी कंप्यूटर पर सहेजे जा रहे हैं और इंटरनेट जुड़ते ही किचन स्क्रीन और बाकी डिवाइस पर भेज दिए जाएँगे।',
    '{0} change waiting to be sent.': '{0} बदलाव भेजना बाकी है।',
    '{0} changes waiting to be sent.': '{0} बदलाव भेजने बाकी हैं।',
    'These were not accepted:': 'ये मंज़ूर नहीं हुए:',
  },
  gu: {
    'A new order needs its type': 'નવા ઑર્ડરનો પ્રકાર પસંદ કરો',
    'A table order needs its table': 'ટેબલના ઑર્ડર માટે ટેબલ પસંદ કરો',
    'That table was removed': 'તે ટેબલ કાઢી નખાયું છે',
    'Only someone who can bill may print or close a bill': 'બિલ છાપવાનું કે બંધ કરવાનું કામ બિલ બનાવવાની છૂટ હોય તે જ કરી શકે',
    'Only someone who can bill may give a discount or add a service charge':
      'વળતર કે સર્વિસ ચાર્જ બિલ બનાવવાની છૂટ હોય તે જ આપી શકે',
    'This order is already closed': 'આ ઑર્ડર પહેલેથી બંધ થઈ ગયો છે',
    'Only someone who can bill may move a table': 'ટેબલ બદલવાનું બિલ બનાવવાની છૂટ હોય તે જ કરી શકે',
    'Only someone who can bill may merge tables': 'ટેબલ જોડવાનું બિલ બનાવવાની છૂટ હોય તે જ કરી શકે',
    'The order for this KOT is not here yet': 'આ KOTનો ઑર્ડર હજી અહીં આવ્યો નથી',
    'The order for this dish is not here yet': 'આ વાનગીનો ઑર્ડર હજી અહીં આવ્યો નથી',
    'This table was already billed. Add the dish to a new order.': 'આ ટેબલનું બિલ બની ગયું છે. વાનગી નવા ઑર્ડરમાં ઉમેરો.',
    'A new dish starts as not sent or sent': 'નવી વાનગી "મોકલી નથી" કે "મોકલી દીધી" થી જ શરૂ થાય',
    'That item is not on the menu any more': 'તે આઇટમ હવે મેનુમાં નથી',
    'Say why this dish is cancelled': 'આ વાનગી કેમ રદ થાય છે તે લખો',
    'Only someone who can bill may cancel a dish already sent to the kitchen':
      'રસોડામાં મોકલેલી વાનગી બિલ બનાવવાની છૂટ હોય તે જ રદ કરી શકે',
    'This table was already billed': 'આ ટેબલનું બિલ બની ગયું છે',
    'Only someone who can bill may reduce a dish already sent to the kitchen':
      'રસોડામાં મોકલેલી વાનગી બિલ બનાવવાની છૂટ હોય તે જ ઓછી કરી શકે',
    'To remove the whole dish, cancel it with a reason': 'આખી વાનગી કાઢવી હોય તો કારણ લખીને તેને રદ કરો',
    'Say why the quantity is reduced': 'જથ્થો કેમ ઓછો થાય છે તે લખો',
    'Only someone who can bill may move dishes between tables': 'વાનગી એક ટેબલથી બીજા પર બિલ બનાવવાની છૂટ હોય તે જ લઈ જઈ શકે',
    'That table was already billed': 'તે ટેબલનું બિલ બની ગયું છે',
    '{0} already has an open order. Add the dishes to it, or bill or merge it first.':
      '{0} પર પહેલેથી એક ખુલ્લો ઑર્ડર છે. વાનગીઓ તેમાં જ ઉમેરો, અથવા પહેલાં તેનું બિલ બનાવો કે તેને જોડો.',
    '"{0}" is finished for today': '"{0}" આજ માટે પૂરું થઈ ગયું છે',
    '"{0}" has no price': '"{0}" નો કોઈ ભાવ નથી',
    'You are offline. Orders are saved on this computer and sent to the kitchen screen and the other devices when you connect.':
      'ઇન્ટરનેટ નથી. ઑર્ડર આ કમ્પ્યુટર પર સાચવાય છે અને ઇન્ટરનેટ જોડાતાં જ રસોડાની સ્ક્રીન અને બીજાં ઉપકરણો પર મોકલાશે.',
    '{0} change waiting to be sent.': '{0} ફેરફાર મોકલવાનો બાકી છે.',
    '{0} changes waiting to be sent.': '{0} ફેરફાર મોકલવાના બાકી છે.',
    'These were not accepted:': 'આ સ્વીકારાયા નહીં:',
  },
};
