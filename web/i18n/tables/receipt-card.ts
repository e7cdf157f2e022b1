// Texts of a payment's receipt card and the button that opens it.
export default {
  hi: {
    'EMAILED': 'ईमेल हो गई',
    'Email receipt': 'रसीद ईमेल करें',
    'Payment receipt': 'भुगतान की रसीद',
    'Preparing the receipt…': 'रसीद बन रही है…',
    'Receipt': 'रसीद',
    'Receipt emailed to {0}.': 'रसीद {0} को ईमेल कर दी।',
    'Receipt sent on WhatsApp from your business number, PDF attached.': 'रसीद आपके बिज़नेस नंबर से WhatsApp पर PDF के साथ भेज दी।',
    'The receipt PDF is downloaded — attach it in WhatsApp and press Send.': 'रसीद की PDF डाउनलोड हो गई — इसे WhatsApp में जोड़ें और Send दबाएँ।',
  },
  gu: {
    'EMAILED': 'ઈમેલ થઈ ગઈ',
    'Email receipt': 'રસીદ ઈમેલ કરો',
    'Payment receipt': 'ચુકવણીની રસીદ',
    'Preparing the receipt…': 'રસીદ બની રહી છે…',
    'Receipt': 'રસીદ',
    'Receipt emailed to {0}.': 'રસીદ {0} ને ઈમેલ કરી દીધી.',
    'Receipt sent on WhatsApp from your business number, PDF attached.': 'રસીદ તમારા બિઝનેસ નંબરથી WhatsApp પર PDF સાથે મોકલી દીધી.',
    'The receipt PDF is downloaded — attach it in WhatsApp and press Send.': 'રસીદની PDF ડાઉનલોડ થઈ ગઈ — તેને WhatsApp માં જોડો અને Send દબાવો.',
  },
};
