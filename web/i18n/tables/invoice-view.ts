// Texts of the invoice view: old goods taken as payment, the bill as it prints, correcting a
// payment, the print layout and cancelling a bill the customer already has.
export default {
  hi: {
    'Take old gold as payment': 'पुराना सोना भुगतान में लें',
    'Take old item as payment': 'पुराना सामान भुगतान में लें',
    'The old item is worth {0} more than this bill: you owe the customer that much.': 'पुराना सामान इस बिल से {0} ज़्यादा का है: इतने पैसे आपको ग्राहक को देने हैं।',
    'This is the bill exactly as it prints and is sent.': 'बिल ठीक ऐसा ही छपता और भेजा जाता है।',
    'Getting the bill as it prints…': 'छपने वाला बिल आ रहा है…',
    'Correct': 'सुधारें',
    'Type the amount in rupees.': 'रकम रुपयों में लिखें।',
    'Print layout': 'छपाई का नमूना',
    ' (your default)': ' (आपका तय किया हुआ)',
    'For this bill\'s PDF, link and email. Your logo, signature and bank details print on every layout, and the UPI QR too when a UPI ID is set and money is due.':
      'इस बिल की PDF, लिंक और ईमेल के लिए। आपका लोगो, दस्तख़त और बैंक की जानकारी हर नमूने पर छपती है, और UPI ID डाली हो और पैसे बाकी हों तो UPI QR भी।',
    'Why a credit note will not do (at least {0} letters)': 'क्रेडिट नोट से काम क्यों नहीं चलेगा (कम से कम {0} अक्षर)',
    'Cancel it anyway…': 'फिर भी रद्द करें…',
    'Cancel it - I am responsible': 'रद्द करें - ज़िम्मेदारी मेरी है',
  },
  gu: {
    'Take old gold as payment': 'જૂનું સોનું ચુકવણીમાં લો',
    'Take old item as payment': 'જૂનો માલ ચુકવણીમાં લો',
    'The old item is worth {0} more than this bill: you owe the customer that much.': 'જૂનો માલ આ બિલ કરતાં {0} વધારે કિંમતનો છે: એટલા પૈસા તમારે ગ્રાહકને આપવાના છે.',
    'This is the bill exactly as it prints and is sent.': 'બિલ બરાબર આવું જ છપાય છે અને મોકલાય છે.',
    'Getting the bill as it prints…': 'છપાતું બિલ આવી રહ્યું છે…',
    'Correct': 'સુધારો',
    'Type the amount in rupees.': 'રકમ રૂપિયામાં લખો.',
    'Print layout': 'છાપવાનો નમૂનો',
    ' (your default)': ' (તમારો નક્કી કરેલો)',
    'For this bill\'s PDF, link and email. Your logo, signature and bank details print on every layout, and the UPI QR too when a UPI ID is set and money is due.':
      'આ બિલની PDF, લિંક અને ઈમેલ માટે. તમારો લોગો, સહી અને બેંકની વિગતો દરેક નમૂના પર છપાય છે, અને UPI ID નાખેલ હોય અને પૈસા બાકી હોય તો UPI QR પણ.',
    'Why a credit note will not do (at least {0} letters)': 'ક્રેડિટ નોટથી કેમ નહીં ચાલે (ઓછામાં ઓછા {0} અક્ષર)',
    'Cancel it anyway…': 'તોય રદ કરો…',
    'Cancel it - I am responsible': 'રદ કરો - જવાબદારી મારી છે',
  },
};
