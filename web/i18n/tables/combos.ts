// Texts of a combo dish and a dish's food cost.
export default {
  hi: {
    'Ingredients cost {0}': 'सामग्री की लागत {0}',
    'food cost {0}% of the menu price': 'फ़ूड कॉस्ट मेन्यू कीमत का {0}%',
    'no purchase price for {0}': '{0} की खरीद कीमत नहीं है',
    'This is a combo or thali': 'यह कॉम्बो या थाली है',
    'Combo saved. Its recipe now holds the ingredients of those dishes.': 'कॉम्बो सहेजा गया। अब इसकी रेसिपी में उन व्यंजनों की सामग्री है।',
    'Combo: the dishes it holds': 'कॉम्बो: इसमें कौन-से व्यंजन हैं',
    "Each dish needs its own recipe. The combo's recipe is worked out from them when you save; change a dish's recipe later and save the combo again.":
      'हर व्यंजन की अपनी रेसिपी होनी चाहिए। सहेजते समय कॉम्बो की रेसिपी उन्हीं से बनती है; बाद में किसी व्यंजन की रेसिपी बदलें तो कॉम्बो फिर से सहेजिए।',
    'Dish': 'व्यंजन',
    'Pick a dish': 'व्यंजन चुनिए',
    'How many in the combo': 'कॉम्बो में कितने',
    '+ Add a dish': '+ व्यंजन जोड़िए',
    'Stop being a combo': 'कॉम्बो न रहे',
    'Save combo': 'कॉम्बो सहेजिए',
  },
  gu: {
    'Ingredients cost {0}': 'સામગ્રીની કિંમત {0}',
    'food cost {0}% of the menu price': 'ફૂડ કોસ્ટ મેનુ કિંમતના {0}%',
    'no purchase price for {0}': '{0} ની ખરીદ કિંમત નથી',
    'This is a combo or thali': 'આ કોમ્બો કે થાળી છે',
    'Combo saved. Its recipe now holds the ingredients of those dishes.': 'કોમ્બો સચવાયો. હવે તેની રેસીપીમાં એ વાનગીઓની સામગ્રી છે.',
    'Combo: the dishes it holds': 'કોમ્બો: તેમાં કઈ વાનગીઓ છે',
    "Each dish needs its own recipe. The combo's recipe is worked out from them when you save; change a dish's recipe later and save the combo again.":
      'દરેક વાનગીની પોતાની રેસીપી જોઈએ. સાચવતી વખતે કોમ્બોની રેસીપી તેમાંથી બને છે; પછી કોઈ વાનગીની રેસીપી બદલો તો કોમ્બો ફરી સાચવો.',
    'Dish': 'વાનગી',
    'Pick a dish': 'વાનગી પસંદ કરો',
    'How many in the combo': 'કોમ્બોમાં કેટલી',
    '+ Add a dish': '+ વાનગી ઉમેરો',
    'Stop being a combo': 'કોમ્બો ન રહે',
    'Save combo': 'કોમ્બો સાચવો',
  },
};
