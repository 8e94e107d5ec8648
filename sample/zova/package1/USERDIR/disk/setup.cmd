/* ZOVA post-install script (sample) */
parse arg mode
say "Activating Kelvaro ZOVA Graphics" mode
exit 0
