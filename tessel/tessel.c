/* The pseudo-terminal library. Its functions arrive with the terminal work. */
__attribute__((visibility("default"))) int pty2_version(void) { return 1; }
