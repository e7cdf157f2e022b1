// Texts of the offline numbers, the offline bill and the sync.
export default {
  hi: {
    'The server is waiting for an earlier offline bill from this computer, and that bill is not here. Nothing was renumbered — call Quorvel support.':
      'सर्वर इस कंप्यूटर के एक पिछले ऑफ़लाइन बिल का इंतज़ार कर रहा है, और वह बिल यहाँ नहीं है। कोई नंबर नहीं बदला गया — Quorvel सहायता को फ़ोन करें।',
    'Another bill on the server already has this number. Nothing was renumbered — call Quorvel support before you print this bill again.':
      'सर्वर पर एक और बिल का यही नंबर पहले से है। कोई नंबर नहीं बदला गया — यह बिल दोबारा छापने से पहले Quorvel सहायता को फ़ोन करें।',
    'The server reads this bill number differently from the one printed. Nothing was renumbered — call Quorvel support.':
      'सर्वर इस बिल नंबर को छपे हुए नंबर से अलग पढ़ता है। कोई नंबर नहीं बदला गया — Quorvel सहायता को फ़ोन करें।',
    'This offline number line belongs to another device, so the server would not take this bill. Nothing was renumbered — call Quorvel support.':
      'यह ऑफ़लाइन नंबर लाइन किसी और डिवाइस की है, इसलिए सर्वर ने यह बिल नहीं लिया। कोई नंबर नहीं बदला गया — Quorvel सहायता को फ़ोन करें।',
  },
  gu: {
    'The server is waiting for an earlier offline bill from this computer, and that bill is not here. Nothing was renumbered — call Quorvel support.':
      'સર્વર આ કમ્પ્યુટરના એક અગાઉના ઑફલાઇન બિલની રાહ જુએ છે, અને તે બિલ અહીં નથી. કોઈ નંબર બદલાયો નથી — Quorvel સહાયને ફોન કરો.',
    'Another bill on the server already has this number. Nothing was renumbered — call Quorvel support before you print this bill again.':
      'સર્વર પર બીજા એક બિલનો આ જ નંબર પહેલેથી છે. કોઈ નંબર બદલાયો નથી — આ બિલ ફરી છાપતાં પહેલાં Quorvel સહાયને ફોન કરો.',
    'The server reads this bill number differently from the one printed. Nothing was renumbered — call Quorvel support.':
      'સર્વર આ બિલ નંબરને છાપેલા નંબર કરતાં જુદો વાંચે છે. કોઈ નંબર બદલાયો નથી — Quorvel સહાયને ફોન કરો.',
    'This offline number line belongs to another device, so the server would not take this bill. Nothing was renumbered — call Quorvel support.':
      'આ ઑફલાઇન નંબર લાઇન બીજા ડિવાઇસની છે, તેથી સર્વરે આ બિલ લીધું નથી. કોઈ નંબર બદલાયો નથી — Quorvel સહાયને ફોન કરો.',
  },
};
