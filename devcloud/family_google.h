// Google sign-in of the desktop app against the stand-in: a consent page on loopback that
// stands in for Google's authorisation endpoint, and the code exchange with the PKCE verifier.
#pragma once
#include <string>

#include "server.h"

namespace dc {

// Routes, added after the App is made and before it starts:
//   GET  /api/v1/oauth/google/authorize  the consent page (deny=1 refuses)
//   POST /api/v1/oauth/google/authorize  its parameters + {email, password} -> {redirectTo: the loopback redirect}
//   POST /api/v1/auth/login/google/desktop  {code, codeVerifier, redirectUri} -> the sign-in reply
void registerGoogle(App& app);

// A redirect address the desktop flow may use: http://127.0.0.1:PORT, with an optional path.
bool loopbackRedirect(const std::string& uri);

}  // namespace dc
