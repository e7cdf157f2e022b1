// Texts of the figures over the invoice list.
export default {
  hi: {
    'Total Invoiced · {0}': 'कुल बिल · {0}',
    '{0} invoice{1} this period': 'इस अवधि में {0} बिल',
    'Collected · {0}': 'वसूली · {0}',
    'No prior period to compare': 'तुलना के लिए पिछली अवधि नहीं है',
    '{0} {1}% vs last month': 'पिछले महीने से {0} {1}%',
    'Outstanding · all time': 'बाकी · अब तक',
    'across {0} unpaid invoice{1}': '{0} बिना भुगतान वाले बिलों में',
    'Overdue · all time': 'समय निकल चुका · अब तक',
    'across {0} invoice{1} past due': '{0} बिलों में जिनकी तारीख निकल गई',
  },
  gu: {
    'Total Invoiced · {0}': 'કુલ બિલ · {0}',
    '{0} invoice{1} this period': 'આ સમયગાળામાં {0} બિલ',
    'Collected · {0}': 'વસૂલી · {0}',
    'No prior period to compare': 'સરખામણી માટે પાછલો સમયગાળો નથી',
    '{0} {1}% vs last month': 'ગયા મહિના કરતાં {0} {1}%',
    'Outstanding · all time': 'બાકી · અત્યાર સુધી',
    'across {0} unpaid invoice{1}': '{0} ચુકવણી બાકી બિલોમાં',
    'Overdue · all time': 'મુદત વીતી · અત્યાર સુધી',
    'across {0} invoice{1} past due': '{0} બિલોમાં જેની તારીખ વીતી ગઈ',
  },
};
