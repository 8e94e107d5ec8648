/* ZOVA display setup (sample) */
say "Current mode: 1024x768x65536 at 75 Hz"
exit 0
