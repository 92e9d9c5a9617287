// The program part of a self-extractor stub. It does nothing: the tests only
// read its string table, and nothing ever needs it to run.
int main() { return 0; }
