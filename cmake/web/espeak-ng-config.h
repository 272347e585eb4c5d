/* espeak-ng's config.h for the page's build and its data compilers: what
   its configure finds on a POSIX system, with no sound output of its own
   (the page plays the samples), no mbrola, no Klatt voices and no sonic
   (used only above 450 words a minute). */
#define PACKAGE_VERSION "1.51"
#define HAVE_MKSTEMP 1
#define HAVE_STDBOOL_H 1
#define HAVE_LOCALE_H 1
#define HAVE_WCHAR_H 1
#define HAVE_WCTYPE_H 1
#define HAVE_ENDIAN_H 1
