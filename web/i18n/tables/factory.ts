// Texts of the factory desks: recipes, production, work orders, job-work challans and truck loads.
export default {
  hi: {
    'Give the quantity sent as a number above zero, up to 3 decimals': 'भेजी गई मात्रा शून्य से ऊपर की संख्या में लिखें, 3 दशमलव तक',
    'More than is left to send on this order': 'इस ऑर्डर पर भेजने को बची मात्रा से ज़्यादा',
  },
  gu: {
    'Give the quantity sent as a number above zero, up to 3 decimals': 'મોકલેલ જથ્થો શૂન્યથી વધુ સંખ્યામાં લખો, 3 દશાંશ સુધી',
    'More than is left to send on this order': 'આ ઓર્ડર પર મોકલવાનો બાકી છે તેનાથી વધુ',
  },
};
