// Placeholder entry point: replaced by the full mode test and start-up sequence.
int main()
{
    return -1;
}
