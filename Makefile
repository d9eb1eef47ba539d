# Shortcuts for the scripts in tools/: `make run ARGS="--check ~/calc"` passes ARGS on.
# make reports any failure of a script as status 2; `bash tools/run.sh` gives the
# program's own status.
.PHONY: run test build dist
build:
	@bash tools/build.sh
run:
	@bash tools/run.sh $(ARGS)
test:
	@bash tools/test.sh
dist:
	@bash tools/dist.sh
