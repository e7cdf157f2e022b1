// Texts of the farmer form, the collection sheet and the mandi desk: arrivals, lots, vehicles, pattis and payouts.
export default {
  hi: {
    // farmer form
    'New farmer': 'नया किसान',
    'Farmer name': 'किसान का नाम',
    'Balance you owe him from before (₹)': 'पहले का बकाया जो आपको उसे देना है (₹)',
    'Type an amount, like 12000': 'रकम लिखें, जैसे 12000',
    'Leave empty if there is none. If he owes you, give him an advance instead.': 'न हो तो खाली छोड़ें। अगर उसे आपको देना है, तो उसे एडवांस दें।',
    'How to pay him': 'उसे पैसे कैसे देंगे',
    'Looks like name@bank': 'ऐसा दिखता है: नाम@बैंक',
    'Eleven letters and digits, like SBIN0001234': 'ग्यारह अक्षर और अंक, जैसे SBIN0001234',
    '9 to 18 digits': '9 से 18 अंक',
    'Kept safely; only the last 4 digits are shown.': 'सुरक्षित रखा जाता है; सिर्फ़ आख़िरी 4 अंक दिखते हैं।',
    'Add the account number when you are online.': 'इंटरनेट चालू होने पर खाता नंबर जोड़ें।',
    'Could not save the farmer': 'किसान सेव नहीं हो सका',
    'The farmer was saved, but the account number was not. Add it on his supplier page.': 'किसान सेव हो गया, पर खाता नंबर नहीं हुआ। उसे उसके सप्लायर पेज पर जोड़ें।',
  },
  gu: {
    'New farmer': 'નવો ખેડૂત',
    'Farmer name': 'ખેડૂતનું નામ',
    'Balance you owe him from before (₹)': 'પહેલાંનું બાકી જે તમારે તેને આપવાનું છે (₹)',
    'Type an amount, like 12000': 'રકમ લખો, જેમ કે 12000',
    'Leave empty if there is none. If he owes you, give him an advance instead.': 'ન હોય તો ખાલી રાખો. જો તેણે તમને આપવાનું હોય, તો તેને એડવાન્સ આપો.',
    'How to pay him': 'તેને પૈસા કેવી રીતે આપશો',
    'Looks like name@bank': 'આવું દેખાય: નામ@બેંક',
    'Eleven letters and digits, like SBIN0001234': 'અગિયાર અક્ષર અને અંક, જેમ કે SBIN0001234',
    '9 to 18 digits': '9 થી 18 અંક',
    'Kept safely; only the last 4 digits are shown.': 'સલામત રાખવામાં આવે છે; ફક્ત છેલ્લા 4 અંક દેખાય છે.',
    'Add the account number when you are online.': 'ઇન્ટરનેટ ચાલુ થાય ત્યારે ખાતા નંબર ઉમેરો.',
    'Could not save the farmer': 'ખેડૂત સેવ ન થઈ શક્યો',
    'The farmer was saved, but the account number was not. Add it on his supplier page.': 'ખેડૂત સેવ થઈ ગયો, પણ ખાતા નંબર ન થયો. તેને તેના સપ્લાયર પેજ પર ઉમેરો.',
  },
};
