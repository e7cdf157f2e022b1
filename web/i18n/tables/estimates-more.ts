// Texts of the estimates desk's job link, projects and repeats.
export default {
  hi: {
    'For job': 'इस काम के लिए',
    'this job': 'यह काम',
    'Yes, make the project': 'हाँ, प्रोजेक्ट बनाएँ',
    'This makes a project for this client with a bill of quantities from the lines of this quotation (the same quantities and rates). Nothing is billed now. You check the project, then measure and bill it.':
      'इससे इस ग्राहक का एक प्रोजेक्ट बनेगा, जिसमें इस कोटेशन की लाइनों से मात्रा की सूची होगी (वही मात्रा और वही भाव)। अभी कोई बिल नहीं बनेगा। आप प्रोजेक्ट जाँचें, फिर नाप लेकर बिल बनाएँ।',
    'Yes, repeat it': 'हाँ, दोबारा बनाएँ',
    'This makes a new DRAFT with the same customer, project and lines at the rates quoted before. The old one is not changed. You check the draft and send it yourself.':
      'इससे उसी ग्राहक, प्रोजेक्ट और लाइनों के साथ पहले बताए भाव पर एक नया ड्राफ़्ट बनेगा। पुराना वैसा ही रहेगा। आप ड्राफ़्ट जाँचें और खुद भेजें।',
  },
  gu: {
    'For job': 'આ કામ માટે',
    'this job': 'આ કામ',
    'Yes, make the project': 'હા, પ્રોજેક્ટ બનાવો',
    'This makes a project for this client with a bill of quantities from the lines of this quotation (the same quantities and rates). Nothing is billed now. You check the project, then measure and bill it.':
      'આથી આ ગ્રાહકનો એક પ્રોજેક્ટ બનશે, જેમાં આ ક્વોટેશનની લીટીઓમાંથી જથ્થાની યાદી હશે (એ જ જથ્થો અને એ જ ભાવ). હમણાં કોઈ બિલ નહીં બને. તમે પ્રોજેક્ટ તપાસો, પછી માપ લઈને બિલ બનાવો.',
    'Yes, repeat it': 'હા, ફરી બનાવો',
    'This makes a new DRAFT with the same customer, project and lines at the rates quoted before. The old one is not changed. You check the draft and send it yourself.':
      'આથી એ જ ગ્રાહક, પ્રોજેક્ટ અને લીટીઓ સાથે પહેલાં આપેલા ભાવે એક નવો ડ્રાફ્ટ બનશે. જૂનો જેમ છે તેમ રહેશે. તમે ડ્રાફ્ટ તપાસો અને જાતે મોકલો.',
  },
};
