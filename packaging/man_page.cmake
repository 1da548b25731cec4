# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DHELP2MAN=... -DPROGRAM=parlo-cli -DVERSION=... -DOUTPUT=parlo-cli.1.gz -P man_page.cmake
# The man page is parlo-cli's own --help, so the two never disagree; compressed
# without a time stamp, so the same build makes the same file.
string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
execute_process(
  COMMAND ${HELP2MAN} --no-info --version-string=${VERSION} --section=1
          "--name=command-line client of the Parlo messenger" --output=${page} ${PROGRAM}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not read ${PROGRAM} --help")
endif()
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot compress ${page}")
endif()
