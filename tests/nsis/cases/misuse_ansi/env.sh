# The log name "t_misuse_ansi" as the plug-in reads the ANSI installer's
# bytes: two bytes to a character, so the run's log file is named by that.
garbled=$(python3 -c 'print(b"t_misuse_ansi\0\0\0".decode("utf-16-le").split("\0")[0])')
