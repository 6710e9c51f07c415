// Times whole processes from inside Wine: starts each command many times with CreateProcessA,
// waits for it to end and reports the wall-clock spread per command. The commands take turns,
// each round starting with the next one, so drift in the machine's load hits all alike.
//
// process_timer [/samples] runs warmups name command [name command ...]
// Prints one tab-separated line per command: name runs median q1 q3 min max, in milliseconds;
// with /samples, name and every run's time in order of size instead, so that runs taken in turns
// with the commands of another prefix can be pooled.
// Every run must exit with 0, or with N for a name given as name:N (a capture that names what it
// leaves out ends with 7); the first that does not ends the timing with exit status 1.

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    const char* name;
    const char* commandLine;
    DWORD exitStatus;
    double* milliseconds;
} Contender;

static LARGE_INTEGER frequency;

// The contenders' output would only measure the console; it goes to NUL.
static HANDLE nulInput;
static HANDLE nulOutput;

static HANDLE InheritableNul(DWORD access) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       OPEN_EXISTING, 0, NULL);
}

static BOOL TimeOneRun(const Contender* contender, double* milliseconds) {
    char commandLine[2048];
    if (strlen(contender->commandLine) >= sizeof commandLine) {
        fprintf(stderr, "process_timer: command of %s too long\n", contender->name);
        return FALSE;
    }
    strcpy(commandLine, contender->commandLine);

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nulInput;
    startup.hStdOutput = nulOutput;
    startup.hStdError = nulOutput;
    PROCESS_INFORMATION process;

    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "process_timer: cannot start %s (%s): error %lu\n", contender->name,
                contender->commandLine, GetLastError());
        return FALSE;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);

    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (exitCode != contender->exitStatus) {
        fprintf(stderr, "process_timer: %s (%s) exited with 0x%lx\n", contender->name,
                contender->commandLine, exitCode);
        return FALSE;
    }
    *milliseconds = (double)(end.QuadPart - start.QuadPart) * 1000.0 / (double)frequency.QuadPart;
    return TRUE;
}

static int CompareMilliseconds(const void* left, const void* right) {
    double a = *(const double*)left;
    double b = *(const double*)right;
    return (a > b) - (a < b);
}

// Linear between the two nearest ranks of the sorted sample.
static double Quantile(const double* sorted, int count, double fraction) {
    double position = fraction * (count - 1);
    int below = (int)position;
    if (below + 1 >= count) {
        return sorted[count - 1];
    }
    return sorted[below] + (sorted[below + 1] - sorted[below]) * (position - below);
}

int main(int argc, char** argv) {
    BOOL samples = argc > 1 && strcmp(argv[1], "/samples") == 0;
    if (samples) {
        --argc;
        ++argv;
    }
    if (argc < 5 || (argc - 3) % 2 != 0) {
        fprintf(stderr, "process_timer [/samples] runs warmups name command [name command ...]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    int warmups = atoi(argv[2]);
    int contenderCount = (argc - 3) / 2;
    if (runs < 1 || warmups < 0) {
        fprintf(stderr, "process_timer: runs must be 1 or more, warmups 0 or more\n");
        return 2;
    }

    QueryPerformanceFrequency(&frequency);
    nulInput = InheritableNul(GENERIC_READ);
    nulOutput = InheritableNul(GENERIC_WRITE);
    Contender* contenders = calloc((size_t)contenderCount, sizeof *contenders);
    if (contenders == NULL || nulInput == INVALID_HANDLE_VALUE ||
        nulOutput == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "process_timer: cannot set up\n");
        return 1;
    }
    for (int index = 0; index < contenderCount; ++index) {
        char* name = argv[3 + 2 * index];
        char* status = strchr(name, ':');
        if (status != NULL) {
            *status = '\0';
            contenders[index].exitStatus = (DWORD)strtoul(status + 1, NULL, 10);
        }
        contenders[index].name = name;
        contenders[index].commandLine = argv[4 + 2 * index];
        contenders[index].milliseconds = calloc((size_t)runs, sizeof(double));
        if (contenders[index].milliseconds == NULL) {
            fprintf(stderr, "process_timer: out of memory\n");
            return 1;
        }
    }

    for (int round = 0; round < warmups + runs; ++round) {
        for (int turn = 0; turn < contenderCount; ++turn) {
            const Contender* contender = &contenders[(round + turn) % contenderCount];
            double milliseconds = 0;
            if (!TimeOneRun(contender, &milliseconds)) {
                return 1;
            }
            if (round >= warmups) {
                contender->milliseconds[round - warmups] = milliseconds;
            }
        }
    }

    for (int index = 0; index < contenderCount; ++index) {
        double* sorted = contenders[index].milliseconds;
        qsort(sorted, (size_t)runs, sizeof(double), CompareMilliseconds);
        if (samples) {
            printf("%s", contenders[index].name);
            for (int run = 0; run < runs; ++run) {
                printf("\t%.3f", sorted[run]);
            }
            printf("\n");
            continue;
        }
        printf("%s\t%d\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\n", contenders[index].name, runs,
               Quantile(sorted, runs, 0.5), Quantile(sorted, runs, 0.25),
               Quantile(sorted, runs, 0.75), sorted[0], sorted[runs - 1]);
    }
    return 0;
}
