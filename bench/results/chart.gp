set terminal pngcairo size 1000,480 noenhanced
set output 'bench/results/chart.png'
set title 'SQLite / ours, the workload''s rule only, journal on both sides (red: equal; green: the target, 5 times faster)'
set style fill solid 0.8
set boxwidth 0.7
set logscale y
set yrange [0.1:*]
set ylabel 'SQLite / ours (above 1: ours is faster)'
set xtics rotate by -40
set grid ytics
unset key
plot 'bench/results/chart.dat' using 0:2:xtic(1) with boxes lc rgb '#4472c4', \
     1 with lines lc rgb '#c00000' lw 2, 5 with lines dt 2 lc rgb '#70ad47' lw 2
