// Stamps the project version into the executable as an ELF note that GetVersionText reads back.
// A note section is allocated, so strip keeps it.
#define TOCKEL_STR2(x) #x
#define TOCKEL_STR(x) TOCKEL_STR2(x)

__asm__(
    ".pushsection .note.tockel.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 7\n" // name size: "Tockel" and its terminating zero
    ".long 16\n" // four 32-bit numbers
    ".long 1\n" // note type
    ".asciz \"Tockel\"\n"
    ".balign 4\n"
    ".long " TOCKEL_STR(
        TOCKEL_VERSION_MAJOR) "\n"
                              ".long " TOCKEL_STR(
                                  TOCKEL_VERSION_MINOR) "\n"
                                                        ".long " TOCKEL_STR(
                                                            TOCKEL_VERSION_PATCH) "\n"
                                                                                  ".long"
                                                                                  " " TOCKEL_STR(
                                                                                      TOCKEL_VERSION_TWEAK) "\n"
                                                                                                            ".popsection\n");
