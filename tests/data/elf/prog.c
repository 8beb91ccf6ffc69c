/* A tiny program for the ELF loader's fixtures. */
const char greeting[] = "quillmark";

int twice(int x) { return 2 * x + greeting[0]; }

int main(void) { return twice(21); }
