// Texts of the shop-wide rules on a bill.
export default {
  hi: {
    'A food shop must print its 14-digit FSSAI number on every bill. Add it in Business profile, then issue the bill.':
      'खाने-पीने की दुकान को हर बिल पर अपना 14 अंकों का FSSAI नंबर छापना होता है। बिज़नेस प्रोफ़ाइल में जोड़िए, फिर बिल जारी कीजिए।',
    'Liquor can be billed only when bar mode is on. Remove the liquor lines or switch bar mode on.':
      'शराब का बिल सिर्फ़ बार मोड चालू होने पर बन सकता है। शराब की लाइनें हटाइए या बार मोड चालू कीजिए।',
    'Tobacco and pan masala cannot be billed in Quorvel yet. Remove {0}.': 'तंबाकू और पान मसाला का बिल Quorvel में अभी नहीं बन सकता। {0} हटाइए।',
    'Fertiliser sold under the government subsidy goes through the government POS device (Aadhaar). This bill is not the subsidy record and does not replace that step.':
      'सरकारी सब्सिडी वाली खाद सरकारी POS मशीन (आधार) से बिकती है। यह बिल सब्सिडी का रिकॉर्ड नहीं है और उस कदम की जगह नहीं लेता।',
  },
  gu: {
    'A food shop must print its 14-digit FSSAI number on every bill. Add it in Business profile, then issue the bill.':
      'ખાણી-પીણીની દુકાને દરેક બિલ પર પોતાનો 14 અંકનો FSSAI નંબર છાપવો પડે. બિઝનેસ પ્રોફાઇલમાં ઉમેરો, પછી બિલ જારી કરો.',
    'Liquor can be billed only when bar mode is on. Remove the liquor lines or switch bar mode on.':
      'દારૂનું બિલ ફક્ત બાર મોડ ચાલુ હોય ત્યારે જ બને. દારૂની લાઇનો કાઢો અથવા બાર મોડ ચાલુ કરો.',
    'Tobacco and pan masala cannot be billed in Quorvel yet. Remove {0}.': 'તમાકુ અને પાન મસાલાનું બિલ Quorvelમાં હજી ન બને. {0} કાઢો.',
    'Fertiliser sold under the government subsidy goes through the government POS device (Aadhaar). This bill is not the subsidy record and does not replace that step.':
      'સરકારી સબસિડીવાળું ખાતર સરકારી POS મશીન (આધાર) દ્વારા વેચાય છે. આ બિલ સબસિડીનો રેકોર્ડ નથી અને તે પગલાની જગ્યા લેતું નથી.',
  },
};
