// Texts of the item list's near-expiry figure.
export default {
  hi: {
    "Show the batches": "बैच दिखाएँ",
    "batches with a shelf life": "एक्सपायरी तारीख वाले बैच",
    "nothing within {0} days": "{0} दिन में कुछ भी एक्सपायर नहीं",
    "{0} within {1} days · {2} expired": "{1} दिन में {0} · {2} एक्सपायर हो चुके",
  },
  gu: {
    "Show the batches": "બેચ બતાવો",
    "batches with a shelf life": "એક્સપાયરી તારીખવાળા બેચ",
    "nothing within {0} days": "{0} દિવસમાં કંઈ એક્સપાયર નથી",
    "{0} within {1} days · {2} expired": "{1} દિવસમાં {0} · {2} એક્સપાયર થઈ ગયા",
  },
};
