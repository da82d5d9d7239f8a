# Runs one sound recipe: sox <arguments from the recipe> with the output file
# placed where sox expects it (after the input options, before the effects).
# A recipe line reads: <input part> | <effects part>, for example
#   -n -r 44100 -c 1 | synth 0.2 sine 880 fade 0 0.2 0.05
file(READ ${RECIPE} recipe)
string(STRIP "${recipe}" recipe)
string(FIND "${recipe}" "|" bar)
if(bar EQUAL -1)
  message(FATAL_ERROR "${RECIPE}: expected '<input> | <effects>'")
endif()
string(SUBSTRING "${recipe}" 0 ${bar} input_part)
math(EXPR effects_start "${bar} + 1")
string(SUBSTRING "${recipe}" ${effects_start} -1 effects_part)
separate_arguments(input_args UNIX_COMMAND "${input_part}")
separate_arguments(effect_args UNIX_COMMAND "${effects_part}")
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND ${SOX} ${input_args} ${OUTPUT} ${effect_args}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "sox failed for ${RECIPE}: ${errors}")
endif()
