# Shortcuts for the scripts in tools/.
.PHONY: run test build
build:
	bash tools/build.sh
run:
	bash tools/run.sh $(ARGS)
test:
	bash tools/test.sh
