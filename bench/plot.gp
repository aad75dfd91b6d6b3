# The benchmark's ratios to curl as a bar chart:
#   gnuplot -e "data='build-bench/results.dat'; out='docs/performance.png'" bench/plot.gp
# Columns of the data file: workload, then median seconds of zephyr-update,
# curl, the signed zephyr-update, and processor seconds of zephyr-update and curl.
set terminal png size 820,440
set output out
set title "zephyr-update time / curl -K time (median; below 1: faster than curl)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set yrange [0:*]
set ylabel "ratio to curl"
set grid ytics
set key outside below center horizontal
set arrow from graph 0, first 1 to graph 1, first 1 nohead dashtype 2 linewidth 2
plot data using ($2/$3):xtic(1) title "zephyr-update, wall clock", \
     '' using ($5/$6) title "zephyr-update, processor time", \
     '' using ($4/$3) title "signed zephyr-update, wall clock"
