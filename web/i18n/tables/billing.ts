// Texts of bill arithmetic, GST heads, document titles and item GST rates.
export default {
  hi: {
    'CGST and SGST are kept equal; the odd paisa of tax is in Round off.': 'CGST और SGST बराबर रखे गए हैं; टैक्स का बचा एक पैसा राउंड ऑफ़ में है।',
    'Tax payable on reverse charge: Yes. The GST shown is payable by the recipient and is not included in the total.':
      'रिवर्स चार्ज पर टैक्स देय: हाँ। दिखाया गया GST माल लेने वाला भरेगा, यह कुल रकम में शामिल नहीं है।',
    'The discount on the whole bill moves {0} from {1} GST to {2} GST (the Rs 2,500 price line, CGST Act s.15(3)(a)). The rate is worked on the value after the discount.':
      'पूरे बिल की छूट से {0} {1} GST से {2} GST में चला जाता है (Rs 2,500 की कीमत सीमा, CGST Act s.15(3)(a))। रेट छूट के बाद की कीमत पर लगाया गया है।',
    'Composition taxable person, not eligible to collect tax on supplies': 'कंपोज़िशन करदाता, बिक्री पर टैक्स वसूलने का हक़ नहीं',
    'A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed':
      'GSTIN 15 अक्षरों और अंकों का होता है, जैसे 24ABCDE1234F1Z6 — जो लिखा है उसे जाँचें',
    'The first two digits of this GSTIN are not a state — check them': 'इस GSTIN के पहले दो अंक किसी राज्य के नहीं हैं — इन्हें जाँचें',
    'This GSTIN is not valid — check the last character': 'यह GSTIN सही नहीं है — आख़िरी अक्षर जाँचें',
    'TAX INVOICE': 'टैक्स इनवॉइस',
    'DRAFT TAX INVOICE': 'ड्राफ़्ट टैक्स इनवॉइस',
    'TAX INVOICE CUM BILL OF SUPPLY': 'टैक्स इनवॉइस व बिल ऑफ़ सप्लाई',
    'DRAFT TAX INVOICE CUM BILL OF SUPPLY': 'ड्राफ़्ट टैक्स इनवॉइस व बिल ऑफ़ सप्लाई',
    'BILL OF SUPPLY': 'बिल ऑफ़ सप्लाई',
    'DRAFT BILL OF SUPPLY': 'ड्राफ़्ट बिल ऑफ़ सप्लाई',
    'No GST rate — set it on the item': 'GST रेट नहीं है — आइटम में रेट भरें',
    "Connect once to read this item's GST rate": 'इस आइटम का GST रेट जानने के लिए एक बार इंटरनेट से जुड़ें',
    'Exempt': 'छूट प्राप्त',
    'No GST rate': 'GST रेट नहीं',
    '{0} now · {1} from {2}': 'अभी {0} · {2} से {1}',
  },
  gu: {
    'CGST and SGST are kept equal; the odd paisa of tax is in Round off.': 'CGST અને SGST સરખા રાખ્યા છે; ટેક્સનો વધારાનો એક પૈસો રાઉન્ડ ઑફમાં છે.',
    'Tax payable on reverse charge: Yes. The GST shown is payable by the recipient and is not included in the total.':
      'રિવર્સ ચાર્જ પર ટેક્સ ભરવાનો: હા. દેખાડેલો GST માલ લેનાર ભરશે, તે કુલ રકમમાં સામેલ નથી.',
    'The discount on the whole bill moves {0} from {1} GST to {2} GST (the Rs 2,500 price line, CGST Act s.15(3)(a)). The rate is worked on the value after the discount.':
      'આખા બિલના ડિસ્કાઉન્ટથી {0} {1} GST માંથી {2} GST માં જાય છે (Rs 2,500 ની કિંમત મર્યાદા, CGST Act s.15(3)(a)). રેટ ડિસ્કાઉન્ટ પછીની કિંમત પર ગણ્યો છે.',
    'Composition taxable person, not eligible to collect tax on supplies': 'કમ્પોઝિશન કરદાતા, વેચાણ પર ટેક્સ વસૂલવાનો હક નથી',
    'A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed':
      'GSTIN 15 અક્ષરો અને આંકડાનો હોય છે, જેમ કે 24ABCDE1234F1Z6 — લખેલું તપાસો',
    'The first two digits of this GSTIN are not a state — check them': 'આ GSTIN ના પહેલા બે આંકડા કોઈ રાજ્યના નથી — તપાસો',
    'This GSTIN is not valid — check the last character': 'આ GSTIN સાચો નથી — છેલ્લો અક્ષર તપાસો',
    'TAX INVOICE': 'ટેક્સ ઇન્વૉઇસ',
    'DRAFT TAX INVOICE': 'ડ્રાફ્ટ ટેક્સ ઇન્વૉઇસ',
    'TAX INVOICE CUM BILL OF SUPPLY': 'ટેક્સ ઇન્વૉઇસ અને બિલ ઑફ સપ્લાય',
    'DRAFT TAX INVOICE CUM BILL OF SUPPLY': 'ડ્રાફ્ટ ટેક્સ ઇન્વૉઇસ અને બિલ ઑફ સપ્લાય',
    'BILL OF SUPPLY': 'બિલ ઑફ સપ્લાય',
    'DRAFT BILL OF SUPPLY': 'ડ્રાફ્ટ બિલ ઑફ સપ્લાય',
    'No GST rate — set it on the item': 'GST રેટ નથી — આઇટમમાં રેટ ભરો',
    "Connect once to read this item's GST rate": 'આ આઇટમનો GST રેટ જાણવા એક વાર ઇન્ટરનેટથી જોડાઓ',
    'Exempt': 'મુક્તિ',
    'No GST rate': 'GST રેટ નથી',
    '{0} now · {1} from {2}': 'હમણાં {0} · {2} થી {1}',
  },
};
