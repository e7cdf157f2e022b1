#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, then the npm packages from the lock.
# Idempotent: says nothing and does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  build-essential cmake pkg-config git ca-certificates ccache
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev
  libsecret-1-dev gnome-keyring dbus-daemon dbus libsecret-tools
  libcpp-httplib-dev nlohmann-json3-dev libasio-dev libsodium-dev
  libbrotli-dev brotli libcurl4-openssl-dev libsqlite3-dev libssl-dev zlib1g-dev libqrencode-dev libjemalloc-dev
  # Bank statements in Excel: the zip reader of zlib's minizip and the expat XML reader.
  libminizip-dev libexpat1-dev
  libcairo2-dev libpango1.0-dev poppler-utils
  xvfb xauth x11-utils imagemagick
  fonts-dejavu-core fonts-lohit-deva fonts-lohit-gujr fonts-lohit-beng-bengali fonts-lohit-taml fonts-lohit-telu
  fonts-lohit-knda fonts-lohit-mlym fonts-lohit-orya fonts-lohit-guru
  # The few pictographs the screens use (a camera on scan buttons), which Windows has built in.
  fonts-noto-color-emoji
  chromium
  qpdf tesseract-ocr tesseract-ocr-eng tesseract-ocr-hin tesseract-ocr-guj
  # Outside readers that check the ZIP archives the interface writes.
  unzip python3
  nodejs npm
  # The stand-in's English transcription, and the spoken test recordings.
  pocketsphinx pocketsphinx-en-us ffmpeg espeak-ng
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  # nodejs/npm may come from outside Debian on some machines: accept any working node.
  if [[ $p == nodejs || $p == npm ]]; then command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  stamp=/var/lib/apt/periodic/palvento-update-stamp
  if [[ ! -f $stamp ]] || [[ $(find "$stamp" -mmin +720 2>/dev/null) ]]; then
    apt-get update -qq >/dev/null
    mkdir -p "$(dirname "$stamp")" && touch "$stamp"
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/palvento-apt.log 2>&1 || {
    tail -n 30 /tmp/palvento-apt.log; exit 1; }
fi

# npm packages: reinstall only when the lock changed since the last install.
if [[ ! -f node_modules/.palvento-lock ]] || ! cmp -s package-lock.json node_modules/.palvento-lock; then
  echo "setup: installing npm packages from the lock"
  # A fresh clone gets the exact lock; an existing tree is brought up to it in place.
  if [[ -d node_modules ]]; then cmd=(npm install); else cmd=(npm ci); fi
  "${cmd[@]}" --no-audit --no-fund --loglevel=error >/tmp/palvento-npm.log 2>&1 || { tail -n 30 /tmp/palvento-npm.log; exit 1; }
  cp package-lock.json node_modules/.palvento-lock
fi
