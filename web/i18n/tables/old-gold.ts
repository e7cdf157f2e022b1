// Texts of old gold taken in at the counter.
export default {
  hi: {
    'The old gold cannot be valued: check its weight (grams, up to 3 decimals), purity and deduction, and the day\'s rate on the Rate board.':
      'पुराने सोने की कीमत नहीं निकल रही: उसका वज़न (ग्राम में, दशमलव के बाद 3 अंक तक), शुद्धता और कटौती जाँचिए, और भाव-पट्टी पर उस दिन का भाव देखिए।',
  },
  gu: {
    'The old gold cannot be valued: check its weight (grams, up to 3 decimals), purity and deduction, and the day\'s rate on the Rate board.':
      'જૂના સોનાની કિંમત નીકળતી નથી: તેનું વજન (ગ્રામમાં, દશાંશ પછી 3 અંક સુધી), શુદ્ધતા અને કપાત તપાસો, અને ભાવ-પાટિયા પર તે દિવસનો ભાવ જુઓ.',
  },
};
