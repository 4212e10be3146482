// The floor of the log's echo under Wine: what echoing one line must do by
// itself, for a given number of lines of a given length: one write of the
// line to standard output through the C runtime, and the line handed to the
// debugger output. The ticks of all of them go to the output file as
// "floor <ticks>" after a "frequency <f>" line.
// Usage: echo_floor.exe <lines> <length> <output>
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: echo_floor.exe <lines> <length> <output>\n");
    return 1;
  }
  const int lines = std::atoi(argv[1]);
  std::string line(size_t(std::atoi(argv[2])), 'x');
  line.back() = '\n';
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < lines; ++i) {
    std::fflush(stdout);
    _write(_fileno(stdout), line.data(), unsigned(line.size()));
    OutputDebugStringA(line.c_str());
  }
  QueryPerformanceCounter(&end);
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  std::fprintf(out, "frequency %lld\nfloor %lld\n", frequency.QuadPart,
               end.QuadPart - start.QuadPart);
  std::fclose(out);
  return 0;
}
