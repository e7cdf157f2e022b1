// Texts of the invoice editor's later checks and the summary rows of untaxed amounts.
export default {
  hi: {
    "{0}: answer the GST question on the line first — this HSN has more than one rate.": "{0}: पहले लाइन पर GST का सवाल जवाब दें — इस HSN की एक से ज़्यादा दर है।",
    "Liquor (no GST)": "शराब (GST नहीं)",
    "Less: purchase price of used item (not taxed)": "घटाएँ: पुराने सामान का खरीद दाम (टैक्स नहीं)",
    "Less: purchase price of used vehicle (not taxed)": "घटाएँ: पुरानी गाड़ी का खरीद दाम (टैक्स नहीं)",
    "Less: land value (one-third, not taxed)": "घटाएँ: ज़मीन की कीमत (एक-तिहाई, टैक्स नहीं)",
    "Add: purchase price of used item (not taxed)": "जोड़ें: पुराने सामान का खरीद दाम (टैक्स नहीं)",
    "Add: purchase price of used vehicle (not taxed)": "जोड़ें: पुरानी गाड़ी का खरीद दाम (टैक्स नहीं)",
    "Add: land value (one-third, not taxed)": "जोड़ें: ज़मीन की कीमत (एक-तिहाई, टैक्स नहीं)",
  },
  gu: {
    "{0}: answer the GST question on the line first — this HSN has more than one rate.": "{0}: પહેલાં લાઇન પર GST નો સવાલ જવાબ આપો — આ HSN ના એક કરતાં વધુ દર છે.",
    "Liquor (no GST)": "દારૂ (GST નહીં)",
    "Less: purchase price of used item (not taxed)": "બાદ: જૂના માલની ખરીદ કિંમત (ટેક્સ નહીં)",
    "Less: purchase price of used vehicle (not taxed)": "બાદ: જૂના વાહનની ખરીદ કિંમત (ટેક્સ નહીં)",
    "Less: land value (one-third, not taxed)": "બાદ: જમીનની કિંમત (એક-તૃતીયાંશ, ટેક્સ નહીં)",
    "Add: purchase price of used item (not taxed)": "ઉમેરો: જૂના માલની ખરીદ કિંમત (ટેક્સ નહીં)",
    "Add: purchase price of used vehicle (not taxed)": "ઉમેરો: જૂના વાહનની ખરીદ કિંમત (ટેક્સ નહીં)",
    "Add: land value (one-third, not taxed)": "ઉમેરો: જમીનની કિંમત (એક-તૃતીયાંશ, ટેક્સ નહીં)",
  },
};
