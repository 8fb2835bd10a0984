// Stands in for the program, so the sample-ledger build step can be tried before the program exists.
int main() { return 0; }
