// Texts of the offline numbers, the offline bill and the sync.
export default {
  hi: {
    'The server is waiting for an earlier offline bill from this computer, and that bill is not here. Nothing was renumbered — call Quorvel support.':
      'सर्वर इस कंप्यूटर के एक पिछले ऑफ़लाइन बिल का इंतज़ार कर रहा है, और वह बिल यहाँ नहीं है। कोई नंबर नहीं बदला गया — Quorvel सहायता को फ़ोन करें।',
    'Another bill on the server already has this number. Nothing was renumbered — call Quorvel support before you print this bill again.':
      'सर्वर पर एक और बिल का यही नंबर पहले से है। कोई नंबर नहीं बदला गया — यह बिल दोबारा छापने से पहले Quorvel सहायता को फ़ोन करें।',
    'The server reads this bill number differently from the one printed. Nothing was renumbered — call Quorvel support.':
      'सर्वर इस बिल नंबर को छपे हुए नंबर से अलग पढ़ता है। कोई नंबर नहीं बदला गया — Quorvel सहायता को फ़ोन करें।',
    'This offline number line belongs to another device, so the server would not take this bill. Nothing was renumbered — call Quorvel support.':
      'यह ऑफ़लाइन नंबर लाइन किसी और डिवाइस की है, इसलिए सर्वर ने यह बिल नहीं लिया। कोई नंबर नहीं बदला गया — Quorvel सहायता को फ़ोन करें।',
    "These items have no HSN code: {0}. Add it on the item, then save the bill.":
      "इन सामानों का HSN कोड नहीं है: {0}। सामान में कोड डालें, फिर बिल सहेजें।",
    "These charges have no SAC code: {0}. Pick the charge again from the list, then save the bill.":
      "इन खर्चों का SAC कोड नहीं है: {0}। सूची से खर्च फिर से चुनें, फिर बिल सहेजें।",
    "This computer's next offline bill number would be {0}, which GST does not allow (16 characters at most: letters, numbers, - and /). Connect to the internet to bill, or shorten the bill number format in Tax & Preferences.":
      "इस कंप्यूटर का अगला ऑफ़लाइन बिल नंबर {0} होगा, जो GST में नहीं चलता (ज़्यादा से ज़्यादा 16 अक्षर: अक्षर, अंक, - और /)। बिल बनाने के लिए इंटरनेट से जुड़ें, या Tax & Preferences में बिल नंबर का ढाँचा छोटा करें।",
    "The bill this cash settles is no longer on this device.":
      "जिस बिल का यह नकद है, वह अब इस डिवाइस पर नहीं है।",
    "The bill has not reached the server yet.":
      "बिल अभी सर्वर तक नहीं पहुँचा है।",
    "The bill was refused — sort that out first.":
      "बिल लौटा दिया गया — पहले उसे ठीक करें।",
    "The bill is not issued yet.":
      "बिल अभी जारी नहीं हुआ है।",
    "This bill was already settled, so the cash was not recorded a second time.":
      "इस बिल का भुगतान पहले ही हो चुका था, इसलिए नकद दोबारा दर्ज नहीं किया गया।",
    "\"{0}\" has no HSN code":
      "\"{0}\" का HSN कोड नहीं है",
    "Needs review":
      "जाँच ज़रूरी",
    "Credited":
      "उधार खाते में",
    "Part paid":
      "आंशिक भुगतान",
    "{0} of {1}":
      "{1} में से {0}",
    "This record is not on this computer yet, so it cannot be changed offline. Connect and try again.":
      "यह रिकॉर्ड अभी इस कंप्यूटर पर नहीं है, इसलिए इसे ऑफ़लाइन नहीं बदल सकते। इंटरनेट से जुड़कर फिर कोशिश करें।",
  },
  gu: {
    'The server is waiting for an earlier offline bill from this computer, and that bill is not here. Nothing was renumbered — call Quorvel support.':
      'સર્વર આ કમ્પ્યુટરના એક અગાઉના ઑફલાઇન બિલની રાહ જુએ છે, અને તે બિલ અહીં નથી. કોઈ નંબર બદલાયો નથી — Quorvel સહાયને ફોન કરો.',
    'Another bill on the server already has this number. Nothing was renumbered — call Quorvel support before you print this bill again.':
      'સર્વર પર બીજા એક બિલનો આ જ નંબર પહેલેથી છે. કોઈ નંબર બદલાયો નથી — આ બિલ ફરી છાપતાં પહેલાં Quorvel સહાયને ફોન કરો.',
    'The server reads this bill number differently from the one printed. Nothing was renumbered — call Quorvel support.':
      'સર્વર આ બિલ નંબરને છાપેલા નંબર કરતાં જુદો વાંચે છે. કોઈ નંબર બદલાયો નથી — Quorvel સહાયને ફોન કરો.',
    'This offline number line belongs to another device, so the server would not take this bill. Nothing was renumbered — call Quorvel support.':
      'આ ઑફલાઇન નંબર લાઇન બીજા ડિવાઇસની છે, તેથી સર્વરે આ બિલ લીધું નથી. કોઈ નંબર બદલાયો નથી — Quorvel સહાયને ફોન કરો.',
    "These items have no HSN code: {0}. Add it on the item, then save the bill.":
      "આ વસ્તુઓનો HSN કોડ નથી: {0}. વસ્તુમાં કોડ ઉમેરો, પછી બિલ સાચવો.",
    "These charges have no SAC code: {0}. Pick the charge again from the list, then save the bill.":
      "આ ખર્ચાઓનો SAC કોડ નથી: {0}. યાદીમાંથી ખર્ચ ફરી પસંદ કરો, પછી બિલ સાચવો.",
    "This computer's next offline bill number would be {0}, which GST does not allow (16 characters at most: letters, numbers, - and /). Connect to the internet to bill, or shorten the bill number format in Tax & Preferences.":
      "આ કમ્પ્યુટરનો આગળનો ઑફલાઇન બિલ નંબર {0} થશે, જે GSTમાં ચાલતો નથી (વધુમાં વધુ 16 અક્ષર: અક્ષરો, આંકડા, - અને /). બિલ બનાવવા ઇન્ટરનેટ સાથે જોડાઓ, અથવા Tax & Preferencesમાં બિલ નંબરનું બંધારણ ટૂંકું કરો.",
    "The bill this cash settles is no longer on this device.":
      "આ રોકડ જે બિલની છે તે હવે આ ડિવાઇસ પર નથી.",
    "The bill has not reached the server yet.":
      "બિલ હજી સર્વર સુધી પહોંચ્યું નથી.",
    "The bill was refused — sort that out first.":
      "બિલ પાછું આવ્યું — પહેલાં તે સુધારો.",
    "The bill is not issued yet.":
      "બિલ હજી જારી થયું નથી.",
    "This bill was already settled, so the cash was not recorded a second time.":
      "આ બિલની ચુકવણી પહેલેથી થઈ ગઈ હતી, તેથી રોકડ બીજી વાર નોંધી નથી.",
    "\"{0}\" has no HSN code":
      "\"{0}\"નો HSN કોડ નથી",
    "Needs review":
      "તપાસ જરૂરી",
    "Credited":
      "ઉધાર ખાતે",
    "Part paid":
      "અંશતઃ ચૂકવાયેલ",
    "{0} of {1}":
      "{1}માંથી {0}",
    "This record is not on this computer yet, so it cannot be changed offline. Connect and try again.":
      "આ રેકોર્ડ હજી આ કમ્પ્યુટર પર નથી, તેથી તેને ઑફલાઇન બદલી શકાતો નથી. ઇન્ટરનેટ સાથે જોડાઈને ફરી પ્રયાસ કરો.",
  },
};
