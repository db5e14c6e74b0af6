/* A file named like a ggml backend module, placed in the working directory of the test that
 * checks that lexcore never loads such a file from there: loading it marks the process. */
#include <stdlib.h>

__attribute__((constructor)) static void mark_process(void) {
    setenv("QUILLARA_PLANTED_MODULE_RAN", "1", 1);
}

int ggml_backend_score(void) {
    return 1000;
}
