// Texts of the tag look-up on a jeweller's bill and of the shop's GST registration on a bill.
export default {
  hi: {
    'Looking up the tag…': 'टैग देखा जा रहा है…',
    'Could not look up the tag. Check the connection.': 'टैग नहीं देख पाए। इंटरनेट कनेक्शन जाँचिए।',
    'No GST on this bill.': 'इस बिल पर GST नहीं लगेगा।',
    '{0} is a composition dealer, so by law it issues a Bill of Supply and cannot charge GST.': '{0} कंपोज़िशन डीलर है, इसलिए क़ानून के हिसाब से वह बिल ऑफ़ सप्लाई बनाता है और GST नहीं ले सकता।',
    '{0} has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.': '{0} का GST रजिस्ट्रेशन नहीं है (GSTIN नहीं है), इसलिए क़ानून के हिसाब से वह बिल ऑफ़ सप्लाई बनाता है और GST नहीं ले सकता।',
    'Registered for GST? Add your GSTIN': 'GST में रजिस्टर्ड हैं? अपना GSTIN जोड़िए',
    'Your shop': 'आपकी दुकान',
  },
  gu: {
    'Looking up the tag…': 'ટૅગ જોવાઈ રહ્યો છે…',
    'Could not look up the tag. Check the connection.': 'ટૅગ જોઈ શકાયો નહીં. ઇન્ટરનેટ કનેક્શન તપાસો.',
    'No GST on this bill.': 'આ બિલ પર GST નહીં લાગે.',
    '{0} is a composition dealer, so by law it issues a Bill of Supply and cannot charge GST.': '{0} કમ્પોઝિશન ડીલર છે, એટલે કાયદા મુજબ તે બિલ ઑફ સપ્લાય બનાવે છે અને GST લઈ શકતો નથી.',
    '{0} has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.': '{0}નું GST રજિસ્ટ્રેશન નથી (GSTIN નથી), એટલે કાયદા મુજબ તે બિલ ઑફ સપ્લાય બનાવે છે અને GST લઈ શકતો નથી.',
    'Registered for GST? Add your GSTIN': 'GSTમાં રજિસ્ટર્ડ છો? તમારો GSTIN ઉમેરો',
    'Your shop': 'તમારી દુકાન',
  },
};
