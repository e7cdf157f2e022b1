// Texts of the trade panel under a saved bill: patient and doctor, coupon and points, the prescription photo and the garments exchange.
export default {
  hi: {
    'Not sent: no consent was recorded when this photo was taken': 'नहीं भेजी गई: फ़ोटो लेते समय ग्राहक की सहमति दर्ज नहीं हुई थी',
  },
  gu: {
    'Not sent: no consent was recorded when this photo was taken': 'મોકલ્યો નથી: ફોટો લેતી વખતે ગ્રાહકની સંમતિ નોંધાઈ ન હતી',
  },
};
