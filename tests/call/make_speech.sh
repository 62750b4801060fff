#!/usr/bin/env bash
# Has two synthetic talkers speak ten seconds each, as bare floats at three rates in the current folder.
set -euo pipefail

# talk NAME VOICE TEXT
talk() {
    local rate
    espeak-ng -v "$2" -w "$1.wav" "$3"
    for rate in 16000 44100 48000; do
        sox -R "$1.wav" -t f32 "$1_$rate.f32" gain -12 rate $rate norm -6 pad 0 10 trim 0 10
    done
    rm "$1.wav"
}

talk far en-gb "Good morning and thank you all for joining at such short notice because we have rather a lot to get \
through today starting with the figures from last quarter and the plans for our new office by the river"
talk near en-us+f3 "Can everybody hear me now? The fan is rather loud today, so I shall speak up a little. \
Please tell me if my voice breaks up, and I will move closer to the microphone."
