/* Stands in for the main program in the updater's tests: writes the arguments it was given
   to "launched.txt" beside itself (count first, then one per line) and ends. */
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    char dir[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", dir, sizeof dir - 1);
    if (n <= 0)
        return 1;
    dir[n] = 0;
    char *slash = strrchr(dir, '/');
    if (!slash)
        return 1;
    *slash = 0;

    char part[PATH_MAX + 32], done[PATH_MAX + 32];
    snprintf(part, sizeof part, "%s/launched.part", dir);
    snprintf(done, sizeof done, "%s/launched.txt", dir);
    FILE *f = fopen(part, "w");
    if (!f)
        return 1;
    fprintf(f, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i)
        fprintf(f, "%s\n", argv[i]);
    fclose(f);
    return rename(part, done) == 0 ? 0 : 1;
}
